/*
 * Builds the path of the sandbox's caches folder, ending in a slash.
 */
#include "store/BVAppUtil.h"

#include "platform/disk/Sandbox.h"

QString BVAppUtil::getCachesPath()
{
    return tide::Sandbox::cachesDir() + QLatin1Char('/');
}
