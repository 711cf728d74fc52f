#pragma once

namespace kelm::host {

// Output goes to the console of the program that started us; under a debugger without one, a
// console of our own opens. Started from the desktop, no console appears.
void prepareConsole();

// Opens a console and sends the runtime's and the engine's standard output and error there.
void openDebugConsole();

} // namespace kelm::host
