#pragma once

// True when the tests run on Wine rather than on the system they were built for.
bool UnderWine();
