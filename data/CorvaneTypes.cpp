#include "data/CorvaneTypes.h"
