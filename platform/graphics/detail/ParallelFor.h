// Loops split over the shared pool of raster/WorkerPool.h, for the graphics unit's long passes
// over pixels. Private to the class library.
#pragma once

#include "raster/WorkerPool.h"

namespace ximage3::platform::detail {

// Threads beside the caller that a pass may ask for.
inline int PoolHelpers() {
    return raster::detail::WorkerPool::Shared().Helpers();
}

// Calls body(i) once for every i in 0 .. count - 1, the caller and up to `helpers` threads of
// the pool each taking the next i as it comes free, in increasing order. body must not throw.
template <class Body>
void ParallelFor(int count, int helpers, Body& body) {
    raster::detail::WorkerPool::Shared().Run(
        helpers, count, [](void* context, int i) { (*static_cast<Body*>(context))(i); }, &body);
}

} // namespace ximage3::platform::detail
