/*
 * Walks a track bundle in a fixed order, handing each legacy segment, object and spline to the
 * subclass's hooks, and then each node followed by each of that node's components.
 */
#include "ferndex/bundle_processor.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>

namespace Ferndex::Legacy {

void BundleProcessorInterface::ProcessTrackBundle(const TrackBundle& bundle)
{
    const ImprovedTrackBundle& nodes = bundle.improvedBundle;
    // A size mismatch is reported here, and the node loop below still walks only the shorter of
    // the two lists.
    if (nodes.nodeHierarchy.size() != nodes.nodeComponents.size()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Expected nodeHierarchy and nodeComponent sizes to match.");
    }
    for (const TrackSegment& segment : bundle.trackSegments) {
        ProcessTrackSegment(segment, bundle);
    }
    for (const TrackObject& object : bundle.trackObjects) {
        ProcessTrackObject(object, bundle);
    }
    for (const TrackSpline& spline : bundle.trackSplines) {
        ProcessTrackSpline(spline, bundle);
    }
    // Stopping at the shorter list keeps node i paired with component list i. With 5 nodes and 4
    // lists, the fifth node is skipped.
    const size_t nodeCount = std::min(nodes.nodeHierarchy.size(), nodes.nodeComponents.size());
    for (size_t i = 0; i < nodeCount; ++i) {
        ProcessNode(nodes.nodeHierarchy[i], bundle);
        for (const BundleComponent& component : nodes.nodeComponents[i]) {
            ProcessNodeComponent(nodes.nodeHierarchy[i], component, bundle);
        }
    }
}

} // namespace Ferndex::Legacy
