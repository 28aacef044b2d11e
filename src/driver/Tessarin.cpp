// Entry point of the folding program (both builds): the one place where a
// failure becomes a message and an exit status.
#include "common/FatalError.h"
#include "driver/Edition.h"
#include "driver/TessarinRun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    // BALL's compiled-in data folder does not exist on Debian; its fragment
    // database lives here.
    setenv("BALL_DATA_PATH", "/usr/share/BALL-1.5", 0);
    try {
        return runTessarin(argc, argv, buildEdition());
    } catch (const FatalError& e) {
        std::cout.flush();
        std::ostream& out = e.stream() == ErrorStream::Stdout ? std::cout : std::cerr;
        out << e.what() << std::endl;
        return e.status();
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << buildEdition().programName << ": " << e.what() << std::endl;
        return 1;
    }
}
