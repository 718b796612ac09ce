#pragma once

// The game folder is the one holding Data (named exactly so, as the build
// makes it; a source tree's data/ is not one). The working folder when it
// is one, else the program's own folder, which then becomes the working
// folder. False, logged, nothing written, when neither is.
bool EnterGameFolder();
