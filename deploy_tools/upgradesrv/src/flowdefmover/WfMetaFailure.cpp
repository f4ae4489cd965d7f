/*
 * Supplies the generic failure code from the platform's failing status.
 */
#include "WfMetaFailure.h"

#include "kel/exception.h"

int32_t FlowDefCode::GeneralFailure() { return CKELStatus::Fail().GetErrorCode(); }
