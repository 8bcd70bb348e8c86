#include "Session.h"

#include "ByteText.h"
#include "ConsoleInput.h"
#include "OpenAdvice.h"
#include "WeightText.h"
#include "uPeso.h"

#include <sstream>
#include <vector>

namespace {

constexpr const char* Commands = "weight KG, separator point|comma, status, start, stop, quit";

// A user's text inside a message: readable and short.
std::string Quoted(const std::string& text) {
    constexpr std::size_t Shown = 40;
    std::string readable = ReadableBytes(std::string_view(text).substr(0, Shown));
    if (text.size() > Shown) readable += "...";
    return "\"" + readable + "\"";
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

const char* SeparatorName(char separator) { return separator == ',' ? "comma" : "point"; }

bool SeparatorOf(const std::string& name, char& separator) {
    if (name == "point") separator = '.';
    else if (name == "comma") separator = ',';
    else return false;
    return true;
}

std::string WeightError(const std::string& got) {
    return std::string("weight must be ") + WeightRange + "; got " + got;
}

}  // namespace

Session::Session(SerialPort& port, Where where, TrafficLog& log, int grams, char separator, ReplyRule rule)
    : FPort(port), FWhere(std::move(where)), FLog(log), FGramos(grams), FSeparador(separator),
      FRule(std::move(rule)) {
    SeparadorDecimal = FSeparador;
}

Session::~Session() { Stop(); }

Control::Result Session::Start() {
    if (FEnlace) return {};
    try {
        FEnlace = std::make_unique<TThreadEnlace>(FWhere.portName, true, FPort);
    } catch (const EThreadEnlace&) {
        std::string reason = SystemErrorText(FPort.LastError());
        if (const std::string advice = OpenAdvice(FPort.LastError()); !advice.empty()) reason += " (" + advice + ")";
        return {false, "can't open " + FWhere.portName + ": " + reason};
    } catch (const EThread& e) {
        return {false, e.Message()};
    }
    // Deliveries and port events run on this thread: none comes before these are set.
    FEnlace->OnRecibir([this](TThreadEnlace*, std::string Dato, std::string& Respuesta) { Recibir(Dato, Respuesta); });
    FEnlace->OnConexion([this](TThreadEnlace*, bool Conectado) {
        FLog.Event((Conectado ? "port back: " : "port lost: ") + FWhere.portName);
    });
    return {};
}

Control::Result Session::Stop() {
    // None first: deliveries served while the worker ends see the scale stopped.
    std::unique_ptr<TThreadEnlace> Enlace = std::move(FEnlace);
    Enlace.reset();
    return {};
}

void Session::Recibir(const std::string& Dato, std::string& Respuesta) {
    if (!FEnlace) return;
    ++FRequests;
    FLog.Received(Dato);
    Respuesta = FRule(Dato, FGramos);
    if (Respuesta.empty()) return;
    ++FReplies;
    FLog.Sent(Respuesta);
}

Control::Result Session::Change(const nlohmann::json& fields) {
    if (!fields.is_object()) return {false, "the change must be a JSON object"};
    int grams = FGramos;
    char separator = FSeparador;
    if (fields.contains("grams") && fields.contains("kg")) return {false, "give grams or kg, not both"};
    for (const auto& [name, value] : fields.items()) {
        if (name == "grams") {
            // Only whole numbers: 1234.0 is a kilogram mistake more often than not.
            if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > PesoMaximo)
                return {false, "grams must be a whole number from 0 to " + std::to_string(PesoMaximo)};
            grams = static_cast<int>(value.get<long long>());
        } else if (name == "kg") {
            // The number's own shortest text, so no binary fraction creeps in.
            const std::string text = value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
            const auto parsed = ParseKilograms(text);
            if (!parsed) return {false, std::string("kg must be ") + WeightRange};
            grams = *parsed;
        } else if (name == "separator") {
            if (!value.is_string() || !SeparatorOf(value.get<std::string>(), separator))
                return {false, "separator must be \"point\" or \"comma\""};
        } else {
            return {false, "unknown field " + Quoted(name) + "; the fields are grams, kg and separator"};
        }
    }
    FGramos = grams;
    FSeparador = separator;
    SeparadorDecimal = separator;
    return {};
}

nlohmann::json Session::State() const {
    std::string text = TextoPeso(FGramos);
    text.pop_back();  // the CR
    return {{"grams", FGramos},   {"text", text},        {"separator", SeparatorName(FSeparador)},
            {"running", Running()}, {"where", FWhere.shown}, {"requests", FRequests},
            {"replies", FReplies}};
}

std::string Session::StatusLine() const {
    const nlohmann::json state = State();
    return "ok grams=" + std::to_string(FGramos) + " text=" + state["text"].get<std::string>() +
           " separator=" + SeparatorName(FSeparador) + " running=" + (Running() ? "true" : "false") +
           " where=" + FWhere.shown + " requests=" + std::to_string(FRequests) +
           " replies=" + std::to_string(FReplies);
}

std::string Session::Execute(const std::string& line) {
    if (line.size() > ConsoleInput::MaxLine) return "error: line too long";
    const std::vector<std::string> words = Words(line);
    if (words.empty()) return std::string("error: empty line; the commands are ") + Commands;
    const std::string& command = words[0];
    const std::size_t arguments = words.size() - 1;
    auto needs = [&](std::size_t count) { return arguments == count; };
    Result result;
    if (command == "weight") {
        if (!needs(1)) return "error: " + WeightError(arguments == 0 ? "no value" : "more than one value");
        const auto grams = ParseKilograms(words[1]);
        if (!grams) return "error: " + WeightError(Quoted(words[1]));
        result = Change({{"grams", *grams}});
    } else if (command == "separator") {
        char separator;
        if (!needs(1) || !SeparatorOf(words[1], separator)) return "error: separator must be point or comma";
        result = Change({{"separator", words[1]}});
    } else if (command == "status" || command == "start" || command == "stop" || command == "quit") {
        if (!needs(0)) return "error: " + command + " takes no value";
        if (command == "start") result = Start();
        if (command == "stop") result = Stop();
        if (command == "quit") {
            if (FOnQuit) FOnQuit();
            return "ok quit";
        }
    } else {
        return "error: unknown command " + Quoted(command) + "; the commands are " + Commands;
    }
    return result.ok ? StatusLine() : "error: " + result.error;
}
