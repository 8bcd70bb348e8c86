/*
 * Owns a run's stations in the order they were added and finds them by name through a map of plain
 * pointers to them.
 */
#include "StationSet.h"

#include <stdexcept>

void StationSet::Add(std::unique_ptr<Station> station) {
    // Emplacing first means a duplicate name throws before the list changes.
    if (!FByName.emplace(station->Name(), station.get()).second)
        throw std::invalid_argument("two scales are called " + station->Name());
    FStations.push_back(std::move(station));
}

Station* StationSet::Named(std::string_view name) const {
    const auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : it->second;
}

nlohmann::json StationSet::List() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& station : FStations) list.push_back(station->Summary());
    return list;
}

ControlScales::Scale StationSet::Find(std::string_view name) {
    Station* station = Named(name);
    // An unknown name gives an empty Scale.
    if (!station) return {};
    return {&station->Commands(), &station->Pages()};
}
