#pragma once
// Turning a loaded track bundle into game objects: a processor receives the
// bundle's parts one by one, always legacy segments, objects and splines
// first, then every node followed by its components.

#include "ferndex/legacy_track_bundle.h"

namespace Ferndex::Legacy {

class BundleProcessorInterface {
public:
    virtual ~BundleProcessorInterface() = default;

    // Every hook also gets the whole bundle to look up other parts.
    virtual void ProcessNode(const BundleNode& node, const TrackBundle& bundle) = 0;
    virtual void ProcessNodeComponent(const BundleNode& node, const BundleComponent& component,
                                      const TrackBundle& bundle) = 0;
    virtual void ProcessTrackSegment(const TrackSegment& segment, const TrackBundle& bundle) = 0;
    virtual void ProcessTrackObject(const TrackObject& object, const TrackBundle& bundle) = 0;
    virtual void ProcessTrackSpline(const TrackSpline& spline, const TrackBundle& bundle) = 0;

    // Vegetation, decals and the track name go to no hook. When the node and
    // component-list counts differ (reported), only nodes that have a list
    // are processed.
    void ProcessTrackBundle(const TrackBundle& bundle);
};

} // namespace Ferndex::Legacy
