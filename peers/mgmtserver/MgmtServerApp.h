#pragma once

// The whole program behind main(): options, start-up, serving until SIGTERM or SIGINT.
class MgmtServerApp {
public:
    static int Main(int argc, char** argv);
};
