#include "doorkit/drop_io.h"

namespace galeview::doorkit {

DropWrite WriteDropFile(Door& d) {
    switch (d.session.DropType) {
        case dropfiles::kDropGtuser:
        case 5:
            return DropWrite::kNothingToWrite;
        default:
            // The writers of the drop-file formats are not connected yet.
            return DropWrite::kUnknownFormat;
    }
}

}  // namespace galeview::doorkit
