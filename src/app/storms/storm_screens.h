// The storm tracking screens: the storm entry (menu item C), the alert
// screen with its inner loop, the legend and plain map, and the projected
// track. The numbers and marks come from storm.h, alert.h and track.h; this
// is the part that asks, prints and waits.
#pragma once

#include <string>
#include <vector>

#include "app/cities/city_db.h"
#include "app/gale.h"
#include "app/storms/track.h"

namespace galeview::app::storms {

// Menu item C: asks for both positions, the storm's name, wind speed and
// direction of travel, fills g.storm and shows the alert screen. Enter alone
// on a position question or on the direction question leaves at once.
// First, when the update has written active storms on the map, or the
// drop file's city is in city.dat, it offers them; what the caller takes is
// not asked again.
void TrackHurricane(Gale& g);

// The questions that offer a live storm and the caller's city. A storm
// whose fix is stale at now is offered with the fix's age in place of "now".
std::string StormOffer(const LiveStorm& storm, std::int64_t now);
std::string CityOffer(const cities::CityRecord& city);

// The alert screen and its loop over the legend and map and the track,
// until the caller chooses the main menu (or the track has no compass point).
void AlertScreen(Gale& g);

// Choice 1 (and any other key): the legend, then the plain map.
void LegendAndMap(Gale& g);

// Choice 2: the map with the storm's straight track to the map's edge.
// Returns false, drawing nothing, when the compass point is not one of the
// sixteen; the caller then goes back to the main menu.
bool ShowTrackProjection(Gale& g);

// The map screen, drawn from row 1 on a cleared screen.
void ShowMapScreen(Gale& g);
// Prints each mark with PrintMarkup at its (row, col), in its colours.
void PrintMarks(Gale& g, const std::vector<MapMark>& marks);

}  // namespace galeview::app::storms
