// Where BALL finds its data (fragment database): Debian installs it in
// /usr/share/BALL-1.5, while BALL's compiled-in default names a folder that
// does not exist.
#pragma once

// Sets BALL_DATA_PATH to /usr/share/BALL-1.5 unless the environment already
// sets it. Call at start-up, before BALL opens any data file.
void ensureBallDataPath();
