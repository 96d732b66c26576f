#include "app/app.h"

#include "doorkit/output.h"

namespace galeview::app {

void Run(doorkit::Door& door, const std::vector<std::string>& words) {
    (void)words;
    doorkit::ClearScreen(door);
    throw doorkit::SessionEnd{0};
}

}  // namespace galeview::app
