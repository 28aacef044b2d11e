// Entry point of the folding program (both builds): the one place where a
// failure becomes a message and an exit status.
#include "common/FatalError.h"
#include "driver/Edition.h"
#include "driver/TessarinRun.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    // Outlives the handlers below: the message comes before the destructors' output.
    RunObjects objects;
    try {
        installGslErrorHandler();
        ensureBallDataPath();
        return runTessarin(argc, argv, buildEdition(), objects);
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
