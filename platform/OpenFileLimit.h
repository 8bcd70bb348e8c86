#pragma once

// Lets the process hold as many descriptors as the system allows it: a run
// of many scales holds a few for each. Nothing where there is no such limit.
void RaiseOpenFileLimit();
