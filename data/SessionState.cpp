#include "data/SessionState.h"
