// Standard input's commands and the control interface's JSON over any bytes,
// read into changes of a scale that speaks any protocol: every line gets one
// answer, and a refusal changes nothing.
//
// Input: lines; one that starts with '{' is a JSON change (PUT /state), one
// that starts with '!' a key press (POST /key), any other a command of
// standard input. "start" is left out: the link is not what is under test.
#include "FuzzCheck.h"
#include "ScaleControl.h"
#include "ScriptedPort.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The state less what moves by itself: settling ends with time.
nlohmann::json Still(nlohmann::json state) {
    state.erase("stable");
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptedPort port({});
    RuntimeSettings settings;
    settings.protocol = "sics";
    ScaleRuntime runtime(port, {"fuzz", "fuzz"}, settings);
    ScaleControl control(runtime);
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(lines, line);) {
        std::string first;
        std::istringstream(line) >> first;
        if (first == "start") continue;
        const nlohmann::json before = Still(control.State());
        bool refused = false;
        if (!line.empty() && (line[0] == '{' || line[0] == '!')) {
            const auto body = nlohmann::json::parse(line.substr(line[0] == '!'), nullptr, false);
            if (body.is_discarded()) continue;
            const Control::Result result = line[0] == '{' ? control.Change(body) : control.PressKey(body);
            Check(result.ok == result.error.empty(), "an error exactly when refused");
            refused = !result.ok;
        } else {
            const std::string answer = control.Execute(line);
            Check(answer.rfind("ok", 0) == 0 || answer.rfind("error: ", 0) == 0, "ok or error");
            Check(answer.find('\n') == std::string::npos, "one line");
            refused = answer.rfind("error: ", 0) == 0;
        }
        if (refused) Check(Still(control.State()) == before, "a refusal changes nothing");
        Check(!runtime.Running(), "nothing started the link");
    }
    return 0;
}
