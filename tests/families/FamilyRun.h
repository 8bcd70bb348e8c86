#pragma once

#include "CliProcess.h"
#include "Host.h"

#include <chrono>
#include <string>
#include <vector>

// One step of a host's dialogue with the program: the scale set on standard
// input, the host's request, what it must get.
struct Exchange {
    std::vector<std::string> setup;  // commands on standard input first
    std::string request;             // empty: nothing is sent
    std::string reply;               // empty: nothing comes
    enum class Comes {
        AtOnce,   // exactly `reply`, then nothing more for a while
        Later,    // exactly `reply`, within a few seconds (a wait for stability)
        InStream, // `reply` among the lines a stream sends
        Last,     // a stream's lines, then `reply`, then nothing more
    } comes = Comes::AtOnce;
};

// The program with these arguments and a host on the virtual pair or TCP.
struct FamilyCase {
    std::string name;  // for messages
    std::vector<std::string> args;
    std::vector<Exchange> exchanges;
};

// Runs every case's dialogue through simbalanza-cli, failing the test at each
// reply that differs.
void RunFamilyCases(const std::vector<FamilyCase>& cases, bool overTcp = false);
