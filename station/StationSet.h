#pragma once

#include "ControlScales.h"
#include "Station.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The stations of a run of named scales, in the order they were added, as
// stdin and the control interface address them.
class StationSet final : public ControlScales {
public:
    // Its name must be new.
    void Add(std::unique_ptr<Station> station);
    const std::vector<std::unique_ptr<Station>>& All() const { return FStations; }
    std::size_t Size() const { return FStations.size(); }
    Station* Named(std::string_view name) const;

    nlohmann::json List() const override;
    Scale Find(std::string_view name) override;

private:
    std::vector<std::unique_ptr<Station>> FStations;
    std::map<std::string, Station*, std::less<>> FByName;
};
