/*
 * Program entry; the exit code is whatever MgmtServerApp::Main returns.
 */
#include "MgmtServerApp.h"

int main(int argc, char** argv) {
    return MgmtServerApp::Main(argc, argv);
}
