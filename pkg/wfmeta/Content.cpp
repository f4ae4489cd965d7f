/*
 * Gives each content document its Marshal and Unmarshal by handing the concrete document to the
 * meta codec, which uses the Visit functions of ContentMembers.h. The explicit instantiations make
 * both available for the nine document types, and the New functions return value-initialised
 * documents.
 */
#include "pkg/wfmeta/Content.h"

#include "pkg/meta/model/JsonCodec.h"
#include "pkg/wfmeta/ContentMembers.h"

namespace wfmeta {

// ---- The documents ----

template <class Self>
Encoded Document<Self>::Marshal() const
{
    // The base is cast down to the derived document, so the codec sees the members of Self.
    return meta::Encode(static_cast<const Self&>(*this));
}

template <class Self>
JsonError Document<Self>::Unmarshal(std::string_view data)
{
    return meta::Decode(data, static_cast<Self&>(*this));
}

// The template members are defined only in this unit, so every document type used elsewhere must
// be instantiated here.
template struct Document<WFMeta>;
template struct Document<Participant>;
template struct Document<Process>;
template struct Document<Activity>;
template struct Document<Script>;
template struct Document<Transition>;
template struct Document<Event>;
template struct Document<Relation>;
template struct Document<SeparateFields>;

WFMeta NewWFMeta() { return {}; }
Participant NewParticipant() { return {}; }
Process NewProcess() { return {}; }
Activity NewActivity() { return {}; }
Script NewScript() { return {}; }

// The map is passed to the codec directly, without a Document wrapper.
Encoded MarshalAnyMap(const AnyMap& map) { return meta::Encode(map); }

JsonError UnmarshalAnyMap(std::string_view data, AnyMap& map) { return meta::Decode(data, map); }

}  // namespace wfmeta
