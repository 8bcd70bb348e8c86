#pragma once

// How many descriptors (on Windows: handles) this process holds right now.
int OpenDescriptors();
