/*
 * Gives BALL a default data directory; setenv's final 0 preserves an existing value.
 */
#include "structure/BallDataPath.h"

#include <cstdlib>

void ensureBallDataPath() { setenv("BALL_DATA_PATH", "/usr/share/BALL-1.5", 0); }
