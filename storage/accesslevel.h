#pragma once
// Access levels of the station. A lower number grants more.
#include <QObject>

class AccessLevel
{
    Q_GADGET
public:
    enum AccessLevelTypes {
        ACCESS_ROOT = 0,
        ACCESS_ADJUSTER = 1,
        ACCESS_TECHNOLOGIST = 2,
        ACCESS_OPERATOR = 3,
        ACCESS_DENY = 4
    };
    Q_ENUM(AccessLevelTypes)
};

using AccessLevelTypes = AccessLevel::AccessLevelTypes;
Q_DECLARE_METATYPE(AccessLevel::AccessLevelTypes)
