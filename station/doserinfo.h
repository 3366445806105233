#pragma once
// The status record of one doser, held by value in DoserStation (one per
// doser, index i belongs to doser i). All fields start at zero, false or
// empty. A plain value; used on the GUI thread.
#include <QString>
#include <QtGlobal>

#include "storage/weighthistory.h"

struct DoserInfo {
    int batchId = 0;                 // open reporting period in table Batch; 0 = none known
    int address = 0;                 // device number of the doser device
    QString doserId;                 // "%1%2%3%4" of the four address levels ("1000")
    bool isWorking = false;          // a dosing cycle runs
    bool hasError = false;           // an error is active
    int lastErrorCode = 0;           // code of the last reported error
    bool needTaskResum = false;      // re-read the logged weight of the open period
    int decimalDigits = 0;           // command 64, parameter 0
    int weightUnit = 0;              // command 65, parameter 0: 0 г, 1 кг, 2 т
    double doseWeight = 0;           // command 32
    double capacity = 0;             // command 66, maximum capacity; 0 = not read
    double tolerancePlus = 0;            // command 33, + tolerance of the dose
    double toleranceMinus = 0;       // command 34, - tolerance of the dose
    double productivity = 0;         // command 44
    double uploadPeriod = 0;         // command 88, seconds
    int algorithm = 0;               // command 54
    int throughWeightMode = 0;       // command 60
    double weight = 0;               // command 0, parameter 0
    double batchWeight = 0;          // uploaded in the open period (computed)
    double loggedBatchWeight = 0;    // part of batchWeight already in table Task
    quint32 totalWeightCounter = 0;  // command 0, parameter 6, raw
    quint32 totalDoses = 0;          // command 0, parameter 5
    double measuredProductivity = 0; // command 0, parameter 8, doses per minute
    int fillingTempo = 0;            // command 63
    double uploadTime = 0;           // command 80, seconds
    int productivityControl = 0;     // command 61
    // Read on the present connection (cleared while it is lost): the
    // history books nothing before all three are known.
    bool counterRead = false;
    bool decimalDigitsRead = false;
    bool weightUnitRead = false;
    qint64 counterReadMs = 0;                 // monotonic time of the last counter reply
    WeightHistory::CounterTrack counterTrack; // the history's following of the counter
};
