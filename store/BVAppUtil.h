#pragma once
// Where the program keeps files it can rebuild.
#include <QString>

class BVAppUtil
{
public:
    // The caches folder of the app's sandbox, followed by "/".
    static QString getCachesPath();
};
