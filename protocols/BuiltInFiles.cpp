#include "BuiltInFiles.h"

#include "FamilyFiles.h"
#include "ProtocolFile.h"

std::vector<ProtocolEntry> BuiltInFileProtocols() {
    std::vector<ProtocolEntry> entries;
    // Each is checked by the tests; one that didn't read would be left out, not half made.
    for (const FamilyFile& family : FamilyFiles()) {
        described::ProtocolFileRead read = described::ReadProtocolText(family.text, family.file);
        if (read.description) entries.push_back(described::EntryOf(std::move(read.description), {}));
    }
    return entries;
}
