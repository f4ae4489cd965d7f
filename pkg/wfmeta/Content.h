#pragma once
// The JSON documents stored in the "content" column of the workflow metadata
// tables: a template's or template instance's WFMeta, a participant, process,
// activity or script element, and a transition, event or relation link.
//
// Typical use:
//   wfmeta::Activity a = wfmeta::NewActivity();
//   if (meta::JsonError err = a.Unmarshal(text)) { ... err.Text() ... }
//   meta::Encoded json = a.Marshal();   // compact
//
// Writing: members in declaration order, each once; the members marked
// "omitted when empty" are left out when 0, "" or an empty list; lists and maps
// never set as null; map members in byte order; "<", ">" and "&" as \u003c,
// \u003e, \u0026. A text that is not UTF-8 is an encoding error.
// Reading: the rules of the element documents (pkg/meta/model/JsonCodec.h):
// keys matched exactly, else without regard to case; unknown keys ignored;
// null leaves texts, numbers, flags and objects alone and unsets lists and
// maps; a value of the wrong JSON type, or text that is not JSON, fails.
#include "pkg/meta/model/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wfmeta {

using meta::AnyValue;
using meta::Encoded;
using meta::JsonError;
using meta::List;
using meta::Map;
using meta::TextList;
using meta::TextMap;

using AccessLevel = std::string;
using ActivityType = std::string;
using FlowDirection = std::string;
using State = int64_t;
using Used = int64_t;
// An object with any values.
using AnyMap = Map<AnyValue>;

// The encoding and decoding every document offers.
template <class Self>
struct Document {
    Encoded Marshal() const;
    JsonError Unmarshal(std::string_view data);
};

// Content of a template or template instance.
struct WFMeta : Document<WFMeta> {
    std::string Version;
    wfmeta::State State = 0;
    wfmeta::Used Used = 0;
    std::string Classification;
    std::string UseType;
};

struct Entity {
    int64_t Objid = 0;         // omitted when empty
    std::string InternalName;  // omitted when empty
};

struct Participant : Document<Participant> {
    wfmeta::Entity Entity;
    std::string ActorsType;  // "type"
    AnyMap Labels;           // "label"
};

struct TaskRole {
    int64_t Objid = 0;
    std::string ClassName;  // "internal_name"
};

struct Permission {
    bool DynamicFlag = false;
    List<TaskRole> TaskRoles;  // omitted when empty
};

struct DataDeclaration {
    std::string Name;
    std::string Type;
    int64_t Length = 0;
    std::string InitialValue;
    std::string Description;
    int64_t Index = 0;
};

struct LaunchSetting {
    int64_t LaunchType = 0;
    std::string StartTime;
    std::string EndTime;
    int64_t InternalTime = 0;
    std::string Unit;
};

struct ExtendedAttribute {
    std::string Name;
    std::string Value;
    std::string Type;
};

struct Process : Document<Process> {
    wfmeta::AccessLevel AccessLevel;
    std::string StartTime;
    std::string EndTime;
    int64_t Priority = 0;
    std::string Unit;
    std::string ModifyFlag;
    wfmeta::Permission Permission;
    List<DataDeclaration> DataDeclarations;
    wfmeta::LaunchSetting LaunchSetting;
    List<ExtendedAttribute> ExtendedAttributes;
};

struct JoinElement {
    std::string Type;
    int64_t JoinStrategy = 0;
    TextList SinkNodeScope;
};

struct SplitElement {
    std::string Type;
};

struct FormalParameter {
    std::string ID;
    int64_t Mode = 0;
    std::string Type;
    std::string Name;
    bool Required = false;
    AnyMap Description;
    std::string InitialValue;
};

// A formal parameter with its value.
struct ActualParameter : FormalParameter {
    std::string Value;
};

struct ActivityEvent {
    std::string ID;
    std::string ScriptID;
    std::string Name;
    std::string Type;
    std::string Description;
    std::string BodyName;
    std::string ProcedureName;
    List<ActualParameter> ActualParameters;
    TextList AvailableTransition;
};

struct CompleteTimeContent {
    int64_t TimeOutSet = 0;
    List<int64_t> TimeInterval;
    std::string SetTime;
    int64_t OverTimeWork = 0;  // omitted when empty
    std::string TimeoutException;
    int64_t Caution = 0;
    List<int64_t> LeadTime;
    List<ActivityEvent> OnTimeout;  // omitted when empty
    List<ActivityEvent> OnNotify;   // omitted when empty
};

struct SubmitStrategyContent {
    int64_t CompleteStrategy = 0;
    int64_t Number = 0;
    int64_t TreatmentStrategy = 0;
    std::string StoreData;
    std::string Name;
    std::string Id;
    bool IsAllowOpinionEmpty = false;
};

struct LoopConfiguration {
    std::string LoopType;
    std::string CreationWay;
    std::string SplitCondition;
    std::string LoopCondition;
    int64_t MaxLoopTime = 0;
};

// The performer settings of an activity.
struct ParticipantContent {
    int64_t StaffingStrategy = 0;
    int64_t StaffingStrategyParam = 0;
    bool IsDynamicAssignPerformer = false;
    int64_t AssignChoice = 0;
    bool IsDynamicAssign = false;
    bool IsExternalProgram = false;
    bool IsAllowMultitaskingActivity = false;
    bool IsAllowAgent = false;
    bool IsAllowChangeTemplate = false;
    bool IsAllowMultiSplit = false;
    bool IsAllowAutoMultiSplit = false;
    bool IsAssignAssociateobjectToPerformer = false;
    bool IsAllowQuickSetting = false;
    bool IsResetParticipant = false;
    bool IsAllowDistributeTask = false;
    bool IsAllowConfirmOpinion = false;
};

struct RejectContent {
    bool IsAllow = false;
};

struct Activity : Document<Activity> {
    std::string FinishMode;
    int64_t Priority = 0;
    ActivityType Type;
    JoinElement Join;
    SplitElement Split;
    wfmeta::CompleteTimeContent CompleteTimeContent;
    wfmeta::SubmitStrategyContent SubmitStrategyContent;
    wfmeta::LoopConfiguration LoopConfiguration;
    List<ExtendedAttribute> ExtendedAttributes;
    wfmeta::ParticipantContent ParticipantContent;
    wfmeta::RejectContent RejectContent;
    List<DataDeclaration> ActualParametersSetting;
    bool Synchronization = false;
    wfmeta::Permission Permission;
};

struct Script : Document<Script> {
    std::string ID;
    std::string ScriptID;
    TextMap DisplayName;  // language code -> text
    TextMap Description;
    std::string BodyName;
    std::string ProcedureName;
    List<FormalParameter> FormalParameters;
};

struct Condition {
    std::string TransferType;
    int64_t ConditionType = 0;
    std::string Expression;
};

struct TransitionType {
    wfmeta::FlowDirection FlowDirection;
};

struct Transition : Document<Transition> {
    wfmeta::Condition Condition;  // "transfer_condition"
    wfmeta::TransitionType TransitionType;
    List<ExtendedAttribute> ExtendedAttributes;
};

struct Event : Document<Event> {
    std::string Type;
    TextList ActualParameters;
    TextList AvailableTransition;
};

struct Relation : Document<Relation> {
    bool IsAllowAgent = false;
    bool IsMustSubmit = false;
    bool IsMustAllocate = false;
    bool IsDefaultPerformer = false;
    bool IsAllow = false;
};

// The empty record of every element and link record: written as {}; reading
// accepts any object and keeps nothing of it.
struct SeparateFields : Document<SeparateFields> {};

// The zero documents.
WFMeta NewWFMeta();
Participant NewParticipant();
Process NewProcess();
Activity NewActivity();
Script NewScript();

// The compact JSON of an object with any values: null when never set.
Encoded MarshalAnyMap(const AnyMap& map);
// Reads a JSON object into the map (members added to those it has).
JsonError UnmarshalAnyMap(std::string_view data, AnyMap& map);

}  // namespace wfmeta
