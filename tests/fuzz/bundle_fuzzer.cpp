// The two track bundle readers: the same bytes are read as a node/component
// bundle and as a legacy track file, and the legacy track is handed to a
// processor as the game hands it over to build the track. Both must finish
// without a fault, a hang or an unbounded allocation whatever the bytes are.
#include "fuzz_support.h"

#include "ferndex/bundle_processor.h"
#include "ferndex/data_resource_table.h"
#include "ferndex/ferndex.h"
#include "ferndex/legacy_track_bundle.h"

#include <sstream>

namespace {

// The legacy reader takes a file path.
const char* const kInputFile = "fuzz_input.trk";

// Looks at every part it is handed, as a track builder would.
class WalkingProcessor : public Ferndex::Legacy::BundleProcessorInterface {
public:
    void ProcessNode(const Ferndex::BundleNode& node, const Ferndex::TrackBundle&) override
    {
        mLength += Ferndex::GetNodeName(node).size();
    }
    void ProcessNodeComponent(const Ferndex::BundleNode&, const Ferndex::BundleComponent& component,
                              const Ferndex::TrackBundle&) override
    {
        mLength += component.definitionKey == Ferndex::ComponentDefinitionKeys::MeshComponent ? 1 : 0;
    }
    void ProcessTrackSegment(const Ferndex::Legacy::TrackSegment& segment, const Ferndex::TrackBundle&) override
    {
        mLength += segment.definitionIndex;
    }
    void ProcessTrackObject(const Ferndex::Legacy::TrackObject& object, const Ferndex::TrackBundle&) override
    {
        mLength += object.definitionIndex;
    }
    void ProcessTrackSpline(const Ferndex::Legacy::TrackSpline& spline, const Ferndex::TrackBundle&) override
    {
        mLength += spline.controlPoints.size();
    }

private:
    size_t mLength = 0;
};

void ReadAsNodeBundle(const std::string& bytes)
{
    std::istringstream stream(bytes);
    Ferndex::ImprovedTrackBundle bundle;
    Ferndex::LoadImprovedTrackBundle(stream, bundle);
}

void ReadAsTrackFile(const std::string& bytes)
{
    VellmaraFuzz::WriteInputFile(kInputFile, bytes);
    Ferndex::TrackBundle bundle;
    WalkingProcessor processor;
    Ferndex::LoadTrackBundle(kInputFile, bundle, &processor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = VellmaraFuzz::Bytes(data, size);
    ReadAsNodeBundle(bytes);
    ReadAsTrackFile(bytes);
    // Bundles register their resources process-wide; each input starts afresh.
    Ferndex::DataResourceTable::ClearResources();
    return 0;
}
