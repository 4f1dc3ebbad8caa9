// Fuzzes threepoints' command line: argument vectors made from a seed
// (vectors.h), each run in a process of its own (run_process.h) on a private
// Xvfb and judged as a user would (judge.h), a campaign of them at a time
// (campaign.h), counted in a table (results.h). `threepoints-fuzz --help`
// (options.h) says how to run it.
#include "fuzz/campaign.h"
#include "fuzz/options.h"
#include "fuzz/run_process.h"

#include "xautomation/system/deadline.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    try {
        const fuzz::Options options = fuzz::parseOptions(argc, argv);
        if (options.help) {
            std::cout << fuzz::help();
            return 0;
        }
        if (!options.judge.empty())
            return fuzz::judgeHere(options);
        xautomation::stopWaitingOnSignals();
        if (!options.replay.empty())
            return fuzz::replay(options);
        return fuzz::campaign(options);
    } catch (const fuzz::UsageError &error) {
        return command_line::misuse("fuzz", error, fuzz::kSynopsis);
    } catch (const std::exception &error) {
        std::cerr << "fuzz: " << error.what() << "\n";
        return 1;
    }
}
