#pragma once

// Starts the system's socket layer for this process, once, before any plain socket call: on Windows every
// Winsock call fails with WSANOTINITIALISED until WSAStartup, and the scan cannot count on Qt or Asio having
// done it first. Safe from any thread; later calls return the first outcome. Nothing to do elsewhere.
bool StartSockets();
