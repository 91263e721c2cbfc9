#include "store/BVAppUtil.h"

#include "platform/Sandbox.h"

QString BVAppUtil::getCachesPath()
{
    return tide::Sandbox::cachesDir() + QLatin1Char('/');
}
