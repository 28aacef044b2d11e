// Entry point of the folding program (both builds): the one place where a
// failure becomes a message and an exit status.
#include "common/BufferedStandardError.h"
#include "common/FatalError.h"
#include "common/HugePageHeap.h"
#include "common/InterruptCleanup.h"
#include "common/LineStartTracker.h"
#include "common/PrintableText.h"
#include "driver/Edition.h"
#include "driver/TessarinRun.h"
#include "structure/BallDataPath.h"
#include "structure/GslErrorHandler.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    // Before anything fills the heap: set-up reads megabytes of models and
    // tables, and a page first touched costs a fault.
    if (!std::getenv("NOHUGE")) useHugePageHeap();
    bufferStandardError();
    // A fatal message starts a line of its own, whatever progress text stands
    // before it; the trackers outlive the run's objects, whose destructors write.
    TrackedStream out(std::cout), err(std::cerr);
    auto report = [&](ErrorStream stream, const std::string& message) {
        std::cout.flush();
        TrackedStream& tracked = stream == ErrorStream::Stdout ? out : err;
        tracked.startLine();
        (stream == ErrorStream::Stdout ? std::cout : std::cerr) << printableText(message) << std::endl;
    };
    removeTemporaryFilesOnInterrupt();
    // Outlives the handlers below: the message comes before the destructors' output.
    RunObjects objects;
    try {
        installGslErrorHandler();
        ensureBallDataPath();
        return runTessarin(argc, argv, buildEdition(), objects);
    } catch (const FatalError& e) {
        report(e.stream(), e.what());
        return e.status();
    } catch (const std::exception& e) {
        report(ErrorStream::Stderr, std::string(buildEdition().programName) + ": " + e.what());
        return 1;
    }
}
