/*
 * Binds each member of every content document and its nested parts to its JSON key, in the order
 * the codec writes them. There is one Visit overload per type; it calls the callable f with the
 * key, a mutable reference to the member and, for some members, meta::Omit::Empty. The same
 * overload serves both writing and reading, and a nested struct member is handed to f whole, to be
 * visited through its own overload.
 */
#pragma once
// The members of each content document, in the order they are written, for the
// codec of pkg/meta/model/JsonCodec.h (which finds them in namespace wfmeta).
// Included by the units that encode or decode the documents.
#include "pkg/meta/model/JsonCodec.h"
#include "pkg/wfmeta/Content.h"

namespace wfmeta {

template <class F>
void Visit(WFMeta& m, F& f)
{
    // None of the WFMeta members is marked for omission, so all five keys are always written.
    f("version", m.Version);
    f("state", m.State);
    f("used", m.Used);
    f("classification", m.Classification);
    f("use_type", m.UseType);
}

template <class F>
void Visit(Entity& e, F& f)
{
    // Both members are omitted when zero or empty, so a default Entity writes no keys.
    f("object_id", e.Objid, meta::Omit::Empty);
    f("internal_name", e.InternalName, meta::Omit::Empty);
}

template <class F>
void Visit(Participant& p, F& f)
{
    f("entity", p.Entity);
    // The key "type" differs from the member name ActorsType; the JSON key, not the member name,
    // is what stored content depends on.
    f("type", p.ActorsType);
    f("label", p.Labels);
}

template <class F>
void Visit(TaskRole& r, F& f)
{
    f("object_id", r.Objid);
    // ClassName is stored under "internal_name".
    f("internal_name", r.ClassName);
}

template <class F>
void Visit(Permission& p, F& f)
{
    f("dynamic_flag", p.DynamicFlag);
    // task_roles is left out when empty, while dynamic_flag is always written.
    f("task_roles", p.TaskRoles, meta::Omit::Empty);
}

template <class F>
void Visit(DataDeclaration& d, F& f)
{
    f("name", d.Name);
    f("type", d.Type);
    f("length", d.Length);
    f("initial_value", d.InitialValue);
    f("description", d.Description);
    f("index", d.Index);
}

template <class F>
void Visit(LaunchSetting& l, F& f)
{
    f("launch_type", l.LaunchType);
    f("start_time", l.StartTime);
    f("end_time", l.EndTime);
    f("internal_time", l.InternalTime);
    f("unit", l.Unit);
}

template <class F>
void Visit(ExtendedAttribute& a, F& f)
{
    f("name", a.Name);
    f("value", a.Value);
    f("type", a.Type);
}

template <class F>
void Visit(Process& p, F& f)
{
    f("access_level", p.AccessLevel);
    f("start_time", p.StartTime);
    f("end_time", p.EndTime);
    f("priority", p.Priority);
    f("unit", p.Unit);
    f("modify_flag", p.ModifyFlag);
    f("permission", p.Permission);
    f("data_declarations", p.DataDeclarations);
    f("launch_setting", p.LaunchSetting);
    f("extended_attributes", p.ExtendedAttributes);
}

template <class F>
void Visit(JoinElement& j, F& f)
{
    f("type", j.Type);
    f("join_strategy", j.JoinStrategy);
    f("sink_node_scope", j.SinkNodeScope);
}

template <class F>
void Visit(SplitElement& s, F& f)
{
    f("type", s.Type);
}

template <class F>
void Visit(FormalParameter& p, F& f)
{
    f("id", p.ID);
    f("mode", p.Mode);
    f("type", p.Type);
    f("name", p.Name);
    f("required", p.Required);
    f("description", p.Description);
    f("initial_value", p.InitialValue);
}

template <class F>
void Visit(ActualParameter& p, F& f)
{
    // The formal parameter keys come first and "value" is written after them.
    Visit(static_cast<FormalParameter&>(p), f);
    f("value", p.Value);
}

template <class F>
void Visit(ActivityEvent& e, F& f)
{
    f("id", e.ID);
    f("script_id", e.ScriptID);
    f("name", e.Name);
    f("type", e.Type);
    f("description", e.Description);
    f("body_name", e.BodyName);
    f("procedure_name", e.ProcedureName);
    f("actual_parameters", e.ActualParameters);
    f("available_transition", e.AvailableTransition);
}

template <class F>
void Visit(CompleteTimeContent& c, F& f)
{
    f("timeout_set", c.TimeOutSet);
    f("time_interval", c.TimeInterval);
    f("set_time", c.SetTime);
    // overtime_work is omitted when 0, and on_timeout and on_notify when their lists are empty;
    // the other members are always written.
    f("overtime_work", c.OverTimeWork, meta::Omit::Empty);
    f("timeout_exception", c.TimeoutException);
    f("caution", c.Caution);
    f("lead_time", c.LeadTime);
    f("on_timeout", c.OnTimeout, meta::Omit::Empty);
    f("on_notify", c.OnNotify, meta::Omit::Empty);
}

template <class F>
void Visit(SubmitStrategyContent& s, F& f)
{
    f("complete_strategy", s.CompleteStrategy);
    f("number", s.Number);
    f("treatment_strategy", s.TreatmentStrategy);
    f("store_data", s.StoreData);
    f("name", s.Name);
    f("id", s.Id);
    // IsAllowOpinionEmpty is stored without its "is" prefix.
    f("allow_opinion_empty", s.IsAllowOpinionEmpty);
}

template <class F>
void Visit(LoopConfiguration& l, F& f)
{
    f("loop_type", l.LoopType);
    f("creation_way", l.CreationWay);
    f("split_condition", l.SplitCondition);
    f("loop_condition", l.LoopCondition);
    f("max_loop_time", l.MaxLoopTime);
}

template <class F>
void Visit(ParticipantContent& p, F& f)
{
    f("staffing_strategy", p.StaffingStrategy);
    f("staffing_strategy_param", p.StaffingStrategyParam);
    f("dynamic_assign_performer", p.IsDynamicAssignPerformer);
    f("assign_choice", p.AssignChoice);
    f("dynamic_assign", p.IsDynamicAssign);
    f("external_program", p.IsExternalProgram);
    f("allow_multitasking_activity", p.IsAllowMultitaskingActivity);
    // Several keys differ from their member names: IsAllowAgent is "allow_delegate", the
    // MultiSplit flags use "multi_branch", IsAssignAssociateobjectToPerformer is
    // "assign_processable_object_to_performer" and IsResetParticipant is "reset_performer".
    f("allow_delegate", p.IsAllowAgent);
    f("allow_change_template", p.IsAllowChangeTemplate);
    f("allow_multi_branch", p.IsAllowMultiSplit);
    f("allow_auto_multi_branch", p.IsAllowAutoMultiSplit);
    f("assign_processable_object_to_performer", p.IsAssignAssociateobjectToPerformer);
    f("allow_quick_setting", p.IsAllowQuickSetting);
    f("reset_performer", p.IsResetParticipant);
    f("allow_distribute_task", p.IsAllowDistributeTask);
    f("allow_confirm_opinion", p.IsAllowConfirmOpinion);
}

template <class F>
void Visit(RejectContent& r, F& f)
{
    f("allow", r.IsAllow);
}

template <class F>
void Visit(Activity& a, F& f)
{
    f("finish_mode", a.FinishMode);
    f("priority", a.Priority);
    f("type", a.Type);
    f("join", a.Join);
    f("split", a.Split);
    // The nested contents of an activity use shorter keys than their member names: complete_time,
    // submit_strategy, participants and reject.
    f("complete_time", a.CompleteTimeContent);
    f("submit_strategy", a.SubmitStrategyContent);
    f("loop_configuration", a.LoopConfiguration);
    f("extended_attributes", a.ExtendedAttributes);
    f("participants", a.ParticipantContent);
    f("reject", a.RejectContent);
    f("actual_parameters_setting", a.ActualParametersSetting);
    f("synchronization", a.Synchronization);
    f("permission", a.Permission);
}

template <class F>
void Visit(Script& s, F& f)
{
    f("id", s.ID);
    // The key is "scriptid" with no underscore, unlike the "script_id" of ActivityEvent.
    f("scriptid", s.ScriptID);
    f("display_name", s.DisplayName);
    f("description", s.Description);
    f("body_name", s.BodyName);
    f("procedure_name", s.ProcedureName);
    f("formal_parameters", s.FormalParameters);
}

template <class F>
void Visit(Condition& c, F& f)
{
    f("transfer_type", c.TransferType);
    f("condition_type", c.ConditionType);
    f("expression", c.Expression);
}

template <class F>
void Visit(TransitionType& t, F& f)
{
    f("flow_direction", t.FlowDirection);
}

template <class F>
void Visit(Transition& t, F& f)
{
    // Condition is stored under "transfer_condition".
    f("transfer_condition", t.Condition);
    f("transition_type", t.TransitionType);
    f("extended_attributes", t.ExtendedAttributes);
}

template <class F>
void Visit(Event& e, F& f)
{
    f("type", e.Type);
    f("actual_parameters", e.ActualParameters);
    f("available_transition", e.AvailableTransition);
}

template <class F>
void Visit(Relation& r, F& f)
{
    // The key here is "allow_agent", whereas the IsAllowAgent of ParticipantContent uses
    // "allow_delegate".
    f("allow_agent", r.IsAllowAgent);
    f("must_submit", r.IsMustSubmit);
    f("must_allocate", r.IsMustAllocate);
    f("default_performer", r.IsDefaultPerformer);
    f("allow", r.IsAllow);
}

// The overload has an empty body; it exists so the codec still finds an overload for this type.
template <class F>
void Visit(SeparateFields&, F&)
{
}

}  // namespace wfmeta
