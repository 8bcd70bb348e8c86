/*
 * Reads a TOML file of many scales into a ScalesFile, refusing the whole file at the first
 * problem. The text is screened, parsed, and walked by a Reader, which turns each [[scale]] table
 * into the words of an equivalent command line and has ParseOptions judge them, so values obey the
 * same rules as on the command line. The table is then copied `count` times, with {n} numbered in
 * its name and port. Problems travel as Refusal exceptions up to ReadScales, which makes them one
 * error text and empties the result.
 */
#include "ScalesFile.h"

#include "ByteText.h"
#include "FaultCommand.h"
#include "ProtocolFileLoad.h"
#include "TomlScreen.h"

// Debian's toml++ (3.3) asserts on some malformed files where its parse
// would go on to refuse them: its own checks are left out, here alone.
#pragma push_macro("NDEBUG")
#ifndef NDEBUG
#define NDEBUG
#endif
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// The keys of a [[scale]] table (and of [defaults], but for name and count).
const std::set<std::string, std::less<>> ScaleKeys = {
    "name",     "virtual",      "port",      "tcp",  "protocol", "line",     "weight", "unit",  "capacity",
    "division", "piece-weight", "separator", "seed", "scenario", "set",      "faults", "count", "wait-for-port"};
// The same keys as ScaleKeys, spelled out for the error messages; a key added to one must be added
// to the other.
constexpr const char* ScaleKeyList =
    "name, virtual, port, tcp, protocol, line, weight, unit, capacity, division, piece-weight, separator, seed, "
    "scenario, set, faults, count, wait-for-port";

// A problem with the file, at a line, under a key.
struct Refusal : std::runtime_error {
    Refusal(std::size_t at, std::string key, const std::string& what)
        : std::runtime_error(what), line(at), name(std::move(key)) {}
    // Counted from 1; 0 means the problem has no place in the file, and the message then leaves
    // the line out.
    std::size_t line;
    std::string name;
};

std::size_t LineOf(const toml::node& node) { return node.source().begin.line; }

// A value as its option's text: strings as they are, numbers as written.
std::string Text(const toml::node& node, const std::string& key) {
    if (const auto* text = node.as_string()) return text->get();
    if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
    if (const auto* real = node.as_floating_point()) {
        char buffer[64];
        // The shortest digits that read back as the same number, with '.' in every locale: 1.250
        // becomes "1.25".
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, real->get());
        if (error == std::errc()) return std::string(buffer, end);
    }
    if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
    throw Refusal(LineOf(node), key, "takes a string or a number");
}

// {n} or {K+n} (or {n+K}) replaced by the scale's number.
std::string Numbered(const std::string& text, long long n, std::size_t line, const std::string& key) {
    // Copies the text between braces and replaces each pair: "tty{10+n}" with n = 3 gives "tty13",
    // and "a{n}-{n}" gives "a3-3". A '}' with no '{' before it is copied like any other character.
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find('{', at);
        if (open == std::string::npos) return out + text.substr(at);
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) throw Refusal(line, key, QuotedText(text) + " opens a { it never closes");
        std::string inner;
        for (const char c : text.substr(open + 1, close - open - 1))
            if (c != ' ') inner += c;
        long long offset = 0;
        if (inner != "n") {
            // The part beside the '+' that isn't "n" is the number: "10+n" and "n+10" both leave
            // "10". "n+n" leaves "n" and "+n" leaves nothing, so both fail the check below, which
            // also wants every character used and a value up to 1000000.
            const std::size_t plus = inner.find('+');
            const std::string number = plus == std::string::npos      ? std::string()
                                       : inner.substr(0, plus) == "n" ? inner.substr(plus + 1)
                                       : inner.substr(plus + 1) == "n" ? inner.substr(0, plus)
                                                                        : std::string();
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), offset);
            if (number.empty() || error != std::errc() || end != number.data() + number.size() || offset < 0 ||
                offset > 1000000)
                throw Refusal(line, key, QuotedText("{" + inner + "}") + " is neither {n} nor {K+n}");
        }
        out += text.substr(at, open - at) + std::to_string(offset + n);
        at = close + 1;
    }
}

// The command line a table stands for, key by key, the port's first.
struct Arguments {
    // Starts with the program's name, as argv does, so the first key's words begin at index 1.
    std::vector<std::string> words{"simbalanza-cli"};
    std::vector<std::pair<std::string, std::size_t>> keys;  // after each key: where its words end
};

std::optional<std::string> Parse(const std::vector<std::string>& words, Options& options) {
    // Pointers into `words`, which must stay unchanged until ParseOptions returns.
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::ostringstream out, err;
    // No exit status means the words were accepted. Any status counts as a refusal here, since a
    // scale's table can't end the program.
    if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), options, out, err)) return std::nullopt;
    // "simbalanza-cli: --weight: ... (see --help)" as "--weight: ...".
    std::string message = err.str();
    const auto cut = [&message](const std::string& text, bool front) {
        if (message.size() < text.size()) return;
        if (front && message.compare(0, text.size(), text) == 0) message.erase(0, text.size());
        if (!front && message.compare(message.size() - text.size(), text.size(), text) == 0)
            message.erase(message.size() - text.size());
    };
    // The line end must go before the "(see --help)" hint, which is only matched at the very end
    // of the message.
    cut("simbalanza-cli: ", true);
    cut("\n", false);
    cut(" (see --help)", false);
    return message.empty() ? std::string("refused") : message;
}

// One Reader serves one file: its sets of names, paths, ports and addresses grow over all the
// tables, which is how a clash between two scales is noticed.
class Reader {
public:
    Reader(std::string path, ScalesFile& file) : FPath(std::move(path)), FFile(file) {}

    void Read(const toml::table& root) {
        // [defaults] is only checked and remembered in this loop. The scales are read after it, so
        // defaults reach every scale wherever they stand in the file.
        const toml::table* defaults = nullptr;
        for (const auto& [key, node] : root) {
            const std::string name(key.str());
            if (name == "control") {
                Endpoint endpoint;
                const std::string text = Text(node, name);
                if (!ParseEndpoint(text, endpoint))
                    throw Refusal(LineOf(node), name, QuotedText(text) + " is not [ADDRESS:]PORT");
                FFile.control = endpoint;
            } else if (name == "defaults") {
                defaults = node.as_table();
                if (!defaults) throw Refusal(LineOf(node), name, "is a table: [defaults]");
                for (const auto& [inner, value] : *defaults) {
                    const std::string innerName(inner.str());
                    if (innerName == "name" || innerName == "count")
                        throw Refusal(LineOf(value), innerName, "is each scale's own, not a default");
                    if (!ScaleKeys.count(innerName))
                        throw Refusal(LineOf(value), innerName, std::string("no such key; a scale takes ") + ScaleKeyList);
                }
            } else if (name != "scale") {
                throw Refusal(LineOf(node), name, "no such key; the file takes control, [defaults] and [[scale]]");
            }
        }
        const toml::array* scales = root["scale"].as_array();
        // `scale = 5`, a single [scale] table and an empty array all have a line to point at; a
        // file without the key has none, hence the 0 further down.
        if (!scales || scales->empty()) {
            if (const toml::node* node = root.get("scale"))
                throw Refusal(LineOf(*node), "scale", "is an array of tables: [[scale]]");
            throw Refusal(0, "scale", "no [[scale]] table: the file makes no scale");
        }
        for (const toml::node& entry : *scales) {
            const toml::table* table = entry.as_table();
            if (!table) throw Refusal(LineOf(entry), "scale", "is an array of tables: [[scale]]");
            ReadScale(*table, defaults);
        }
    }

private:
    void ReadScale(const toml::table& table, const toml::table* defaults) {
        // Defaults go in first and the scale's own keys replace them whole: a scale with its own
        // `set` table gets nothing from the default one. The pointers lead into the parsed file,
        // which outlives the Reader.
        std::map<std::string, const toml::node*> keys;
        if (defaults)
            for (const auto& [key, node] : *defaults) keys[std::string(key.str())] = &node;
        for (const auto& [key, node] : table) {
            const std::string name(key.str());
            if (!ScaleKeys.count(name))
                throw Refusal(LineOf(node), name, std::string("no such key; a scale takes ") + ScaleKeyList);
            keys[name] = &node;
        }
        const std::size_t at = LineOf(table);
        const auto nameNode = keys.find("name");
        if (nameNode == keys.end()) throw Refusal(at, "name", "missing: every scale has a name");
        const std::string name = Text(*nameNode->second, "name");
        long long count = 1;
        if (const auto it = keys.find("count"); it != keys.end()) {
            const auto* integer = it->second->as_integer();
            if (!integer || integer->get() < 1 || integer->get() > static_cast<long long>(MostScales))
                throw Refusal(LineOf(*it->second), "count", "takes a whole number from 1 to " + std::to_string(MostScales));
            count = integer->get();
        }
        // Checked before any copy is made, against the scales of earlier tables too. `count` is at
        // least 1 by now, so the cast loses nothing.
        if (FFile.scales.size() + static_cast<std::size_t>(count) > MostScales)
            throw Refusal(at, "count", "more than " + std::to_string(MostScales) + " scales in one file");

        const char* const ports[] = {"virtual", "port", "tcp"};
        int given = 0;
        // Counted after the merge, so a `port` in [defaults] together with a scale's own `tcp`
        // makes two and is refused.
        for (const char* port : ports) given += keys.count(port) ? 1 : 0;
        if (given != 1) throw Refusal(at, "scale", "give one of virtual, port or tcp");

        // The scale's number 1, read as its command line would be; the
        // others differ from it only in what {n} numbers.
        const Options first = Options1(keys, at);
        // `faults` has no words on the command line; it is kept as a change and laid over the
        // fault settings each copy gets from its options.
        FaultChange faults;
        if (const auto it = keys.find("faults"); it != keys.end()) faults = Faults(*it->second);
        bool wait = false;
        if (const auto it = keys.find("wait-for-port"); it != keys.end()) {
            const auto* flag = it->second->as_boolean();
            if (!flag) throw Refusal(LineOf(*it->second), "wait-for-port", "takes true or false");
            wait = flag->get();
        }
        for (long long n = 1; n <= count; ++n) {
            // Every copy starts from the options of number 1. With name "s{n}" and count 3 the
            // copies are s1, s2 and s3; a name without {n} repeats at the second copy and is
            // refused as naming two scales.
            NamedScale scale{Numbered(name, n, LineOf(*nameNode->second), "name"), first, wait};
            scale.options.faults = faults.AppliedTo(scale.options.faults);
            if (!IsScaleName(scale.name))
                throw Refusal(LineOf(*nameNode->second), "name",
                              QuotedText(scale.name) + " is no name: letters, digits, '.', '_' and '-', at most 64, not all");
            if (!FNames.insert(scale.name).second)
                throw Refusal(LineOf(*nameNode->second), "name", QuotedText(scale.name) + " names two scales");
            Renumber(keys, n, scale.options);
            FFile.scales.push_back(std::move(scale));
        }
    }

    // What only {n} changes, and what two scales can't share.
    void Renumber(const std::map<std::string, const toml::node*>& keys, long long n, Options& options) {
        // `virtual = true` has no path, so there is nothing to number or to share.
        if (const auto it = keys.find("virtual"); it != keys.end() && it->second->is_string()) {
            options.virtualPath = Numbered(Text(*it->second, "virtual"), n, LineOf(*it->second), "virtual");
            std::error_code ignored;
            // Made absolute and tidied as text, so "/tmp/a" and "/tmp/x/../a" count as one path.
            // Links aren't followed.
            const std::filesystem::path where = std::filesystem::absolute(options.virtualPath, ignored);
            if (!options.virtualPath.empty() && !FPaths.insert(where.lexically_normal().string()).second)
                throw Refusal(LineOf(*it->second), "virtual", QuotedText(options.virtualPath) + " is two scales' path");
        }
        if (const auto it = keys.find("port"); it != keys.end()) {
            options.port = Numbered(Text(*it->second, "port"), n, LineOf(*it->second), "port");
            if (!FPorts.insert(options.port).second)
                throw Refusal(LineOf(*it->second), "port", QuotedText(options.port) + " is two scales' port");
        }
        if (const auto it = keys.find("tcp"); it != keys.end()) {
            // Number 1 already went through ParseOptions, but numbering changes the text, so every
            // copy's address is read again: "{5000+n}" is port 5001 for the first copy and 5002
            // for the second.
            const std::string text = Numbered(Text(*it->second, "tcp"), n, LineOf(*it->second), "tcp");
            if (!ParseEndpoint(text, options.tcp))
                throw Refusal(LineOf(*it->second), "tcp", QuotedText(text) + " is not [ADDRESS:]PORT");
            // Any number of scales may ask for port 0, which lets the system pick a free port for
            // each.
            if (options.tcp.port != 0 &&
                !FAddresses.insert(options.tcp.address + ":" + std::to_string(options.tcp.port)).second)
                throw Refusal(LineOf(*it->second), "tcp", QuotedText(text) + " is two scales' address");
        }
    }

    // Builds the command line of the table's scale number 1 and returns what it parses to. On a
    // refusal it parses again, piece by piece, to find the key to blame.
    Options Options1(const std::map<std::string, const toml::node*>& keys, std::size_t at) {
        Arguments arguments;
        // Notes where each key's words end, so that the words up to that point form a command line
        // of their own. A `set` table makes one such entry per setting.
        const auto add = [&](const std::string& key, std::vector<std::string> words) {
            for (std::string& word : words) arguments.words.push_back(std::move(word));
            arguments.keys.emplace_back(key, arguments.words.size());
        };
        // The port first: the rest may depend on it.
        for (const char* port : {"virtual", "port", "tcp"}) {
            const auto it = keys.find(port);
            if (it == keys.end()) continue;
            const toml::node& node = *it->second;
            // The bare option, without a path, is written `true` in the file; `false` is refused
            // rather than taken as leaving the key out.
            if (std::string(port) == "virtual" && node.is_boolean()) {
                if (!node.as_boolean()->get()) throw Refusal(LineOf(node), port, "takes true or the path of the link");
                add(port, {"--virtual"});
            } else {
                add(port, {std::string("--") + port, Numbered(Text(node, port), 1, LineOf(node), port)});
            }
        }
        // The map hands the keys out in alphabetical order, not the file's, so `protocol` comes
        // before `set`. The keys skipped here are either on the command line already or dealt with
        // by ReadScale.
        for (const auto& [key, node] : keys) {
            if (key == "name" || key == "count" || key == "faults" || key == "wait-for-port" || key == "virtual" ||
                key == "port" || key == "tcp")
                continue;
            if (key == "set") {
                const toml::table* sets = node->as_table();
                if (!sets) throw Refusal(LineOf(*node), key, "is a table: set = { \"NAME\" = VALUE }");
                for (const auto& [name, value] : *sets)
                    add("set", {"--set", std::string(name.str()) + "=" + Text(value, "set")});
                continue;
            }
            std::string value = Text(*node, key);
            // An empty value is left as it is; joined to the file's directory it would turn into
            // that directory's path.
            if (key == "scenario" && !value.empty()) value = Beside(value);
            // The file is loaded here, before the words are parsed, so its protocol is in the
            // table when ParseOptions meets the name that replaces the path.
            if (key == "protocol" && NamesProtocolFile(value)) value = LoadedProtocol(value, *node);
            add(key, {"--" + key, value});
        }
        Options options;
        const auto refused = Parse(arguments.words, options);
        if (!refused) return options;
        // Which key it was: the shortest command line that is refused ends with it.
        for (const auto& [key, end] : arguments.keys) {
            // Each trial needs fresh options, since parsing writes into them. With the words --tcp
            // 5000 --weight x, the first trial ends after 5000 and passes; the second ends after x
            // and is refused, so `weight` is the key to name.
            Options trial;
            const std::vector<std::string> words(arguments.words.begin(), arguments.words.begin() + static_cast<long>(end));
            if (const auto problem = Parse(words, trial)) {
                std::string what = *problem;
                const std::string option = "--" + key + ": ";
                // The refusal carries the key itself, so the option's name in front of the message
                // would say it twice.
                if (what.rfind(option, 0) == 0) what.erase(0, option.size());
                throw Refusal(LineOf(*Node(keys, key, words)), key, what);
            }
        }
        // Reached only if no shorter line was refused; the table's own line then has to do.
        throw Refusal(at, "scale", *refused);
    }

    // A relative path is the file's neighbour's.
    std::string Beside(const std::string& path) const {
        // For "lab/scales.toml", "p.toml" becomes "lab/p.toml", whatever directory the program
        // runs in.
        if (std::filesystem::path(path).is_relative()) return (std::filesystem::path(FPath).parent_path() / path).string();
        return path;
    }

    // The name of the protocol a protocol file holds, read once however
    // many scales it serves.
    std::string LoadedProtocol(const std::string& given, const toml::node& node) {
        const std::string path = Beside(given);
        std::error_code ignored;
        // Links and ".." are resolved, so two spellings of one file share an entry. Loading it a
        // second time would fail, its name being taken by the first. When resolving fails the path
        // comes back empty, and a plain absolute one stands in.
        std::filesystem::path same = std::filesystem::weakly_canonical(path, ignored);
        if (same.empty()) same = std::filesystem::absolute(path, ignored).lexically_normal();
        if (const auto known = FProtocolFiles.find(same.string()); known != FProtocolFiles.end()) return known->second;
        const ProtocolFileLoad load = LoadProtocolFile(path, ReadableBytes(path));
        if (load.name.empty()) {
            // Each fault a line of its own, each naming where in this file it was asked for.
            std::string what;
            // ReadScales puts "FILE:LINE: protocol: " before the whole text, which covers the
            // first fault only; the same prefix is added here in front of each later one.
            for (const std::string& fault : load.faults)
                what += (what.empty() ? "" : "\n" + FPath + ":" + std::to_string(LineOf(node)) + ": protocol: ") + fault;
            throw Refusal(LineOf(node), "protocol", what);
        }
        FProtocolFiles.emplace(same.string(), load.name);
        return load.name;
    }

    // The node a key's words came from; a set's entry is its own.
    static const toml::node* Node(const std::map<std::string, const toml::node*>& keys, const std::string& key,
                                  const std::vector<std::string>& words) {
        const toml::node* node = keys.at(key);
        if (key == "set" && node->is_table()) {
            // A `set` entry's last word is "NAME=VALUE"; the part before the first '=' finds the
            // entry, so the error points at its line instead of the table's.
            const std::string& assignment = words.back();
            const std::string name = assignment.substr(0, assignment.find('='));
            if (const toml::node* entry = node->as_table()->get(name)) return entry;
        }
        return node;
    }

    FaultChange Faults(const toml::node& node) {
        const toml::table* table = node.as_table();
        if (!table) throw Refusal(LineOf(node), "faults", "is a table: faults = { drop = 0.1 }");
        // The values keep their TOML types on the way into JSON, so 1 stays an integer and `true`
        // a boolean. Dates, arrays and tables have no counterpart here and are refused.
        nlohmann::json fields = nlohmann::json::object();
        for (const auto& [key, value] : *table) {
            const std::string name(key.str());
            if (const auto* integer = value.as_integer()) fields[name] = integer->get();
            else if (const auto* real = value.as_floating_point()) fields[name] = real->get();
            else if (const auto* flag = value.as_boolean()) fields[name] = flag->get();
            else if (const auto* text = value.as_string()) fields[name] = text->get();
            else throw Refusal(LineOf(value), "faults", name + " takes a number or true or false");
        }
        std::string error;
        const auto change = ParseFaultFields(fields, error);
        // ParseFaultFields gives only a text, so the error points at the line of the `faults`
        // table as a whole.
        if (!change) throw Refusal(LineOf(node), "faults", error);
        return *change;
    }

    std::string FPath;
    ScalesFile& FFile;
    std::set<std::string> FNames, FPaths, FPorts, FAddresses;
    std::map<std::string, std::string> FProtocolFiles;  // a protocol file's own path: its protocol's name
};

}  // namespace

bool IsScaleName(const std::string& name) {
    // "all" is kept out of the names, even though its letters would pass the test below.
    if (name.empty() || name.size() > 64 || name == "all") return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

namespace {

// What Debian's toml++ (3.3) can't refuse cleanly is looked at first
// (ScreenToml), and beyond it this file takes ASCII alone: a path beyond it
// can be reached by a link. The line of the first fault and what it is; 0
// when there is none.
struct Unparsable {
    std::size_t line = 0;
    std::string what;
};

Unparsable Screened(std::string_view text) {
    for (std::size_t i = 0, at = 1; i < text.size(); ++i) {
        if (text[i] == '\n') ++at;
        // Plain char may be signed, in which case such bytes are negative and would never reach
        // 0x80 without the cast.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return {at, "only ASCII is taken: a path beyond it can be reached by a link"};
    }
    if (const auto refused = ScreenToml(text)) return {static_cast<std::size_t>(refused->first), refused->second};
    return {};
}

// `parse` is a callable so that it runs inside the try block and only after the screening has
// passed. On false, `file` is empty and `error` says why; on success `error` is left as it was.
template <typename Parse>
bool ReadScales(const std::string& path, std::string_view text, Parse parse, ScalesFile& file, std::string& error) {
    file = {};
    try {
        // Thrown rather than returned, to get the same "PATH:LINE: key: what" form as every other
        // refusal, with "toml" as the key.
        if (const Unparsable screened = Screened(text); screened.line) throw Refusal(screened.line, "toml", screened.what);
        const toml::table root = parse();
        Reader(path, file).Read(root);
        return true;
    } catch (const toml::parse_error& e) {
        const std::size_t line = e.source().begin.line;
        error = path + (line ? ":" + std::to_string(line) : std::string()) + ": " + std::string(e.description());
    } catch (const Refusal& e) {
        error = path + (e.line ? ":" + std::to_string(e.line) : std::string()) + ": " + e.name + ": " + e.what();
    }
    // The Reader may have added some scales before the one it refused; a caller must not see that
    // partial list.
    file = {};
    return false;
}

}  // namespace

bool ReadScalesFile(const std::string& path, ScalesFile& file, std::string& error) {
    // Binary, so that the bytes screened and parsed are those on disk, with no line ends
    // translated.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": can't read it: " + std::strerror(errno);
        file = {};
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ReadScalesText(text.str(), path, file, error);
}

bool ReadScalesText(std::string_view text, const std::string& path, ScalesFile& file, std::string& error) {
    // The path isn't opened here: it labels the errors and is the base for relative scenario and
    // protocol paths.
    return ReadScales(path, text, [text, &path] { return toml::parse(text, path); }, file, error);
}
