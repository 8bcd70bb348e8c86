/*
 * Turns a protocol file into an entry of the table of protocols, or into printable faults that
 * name the file as the caller shows it.
 */
#include "ProtocolFileLoad.h"

#include "ProtocolCheck.h"
#include "ProtocolFile.h"

bool NamesProtocolFile(const std::string& text) {
    // "dollar" is a name, while "./dollar" and "dollar.toml" are files; a bare ".toml" has nothing
    // before the ending and stays a name.
    return text.find('/') != std::string::npos || text.find('\\') != std::string::npos ||
           (text.size() > 5 && text.compare(text.size() - 5, 5, ".toml") == 0);
}

ProtocolFileLoad LoadProtocolFile(const std::string& path, const std::string& shown) {
    described::ProtocolFileRead read = described::ReadProtocolFile(path);
    ProtocolFileLoad load;
    if (!read.description) {
        for (const described::FileError& error : read.errors) load.faults.push_back(FileErrorLine(shown, error));
        return load;
    }
    // Copied now, because the description is moved away in the next step and both outcomes below
    // still need its name.
    const std::string name = read.description->name;
    if (!AddProtocol(described::EntryOf(std::move(read.description), path))) {
        load.faults.push_back(shown + ": the name " + name +
                              ", or a setting's, is taken by a protocol already known: give the file's protocol a "
                              "name of its own");
        load.taken = true;
        return load;
    }
    load.name = name;
    return load;
}
