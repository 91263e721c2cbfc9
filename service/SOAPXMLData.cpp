#include "service/SOAPXMLData.h"
