#pragma once
// Roles of the main screen's doser widgets: what a widget shows or sets. The
// window binds each widget to (doser index, role) when it builds the screen;
// the numbers are the ones the form's accessible names carry (those stay for
// accessibility only). Plain values.

enum B358Role {
    B358_DOSER_GROUP = 1,
    B358_WEIGHT_UNIT = 2,
    B358_WEIGHT = 3,
    B358_DOSE_WEIGHT = 4,
    B358_ERROR_INDICATOR = 5,
    B358_WORK_INDICATOR = 6,
    B358_SHOW_DOSER_TAB = 7,
    B358_START_WORK = 8,
    B358_STOP_WORK = 9,
    B358_PRODUCTIVITY = 11,
    B358_UPLOAD_PERIOD = 12,
    B358_STATE = 15,
    B358_MEASURED_PRODUCTIVITY = 16,
    B358_UPLOADED_WEIGHT_TOTAL = 17,
    B358_SHOW_LINE_TAB = 18,
    B358_DOSE_FAULT = 19,
    B358_DOWNLOAD_TEMP = 20,
    B358_UPLOAD_TIME = 21,
    B358_PRODUCTIVITY_CONTROL = 22,
    B358_ALGORITHM = 23,
    B358_SET_ALGORITHM = 24,
    B358_THROUGH_WEIGHT_MODE = 25,
    B358_START_NEW_BATCH = 26,
    B358_UPLOADED_WEIGHT_IN_BATCH = 27
};
