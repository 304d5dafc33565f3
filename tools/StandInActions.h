// Stand-ins for the twelve registered action classes, for running task files without a host.
#pragma once

// Registers, in the registry's order, classes with the real names, categories and
// compatibility rules whose Execute does nothing. Call once, before loading a file.
void RegisterStandInActions();
