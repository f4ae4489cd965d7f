#pragma once
// A platform call that answers with a status instead of throwing (a
// transaction's begin and commit, a folder listing): a failed status becomes
// an "errormsg" record naming the call and the operation, then a
// CKELException with the status's code.
//
//   CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", "CMyStrategy::Invoke");
#include <string>

class CKELStatus;

class CPlatformCall {
public:
    // Nothing when the status succeeded; otherwise the record
    // call + "<hr=0x" + code + ">" under `function`, and the exception.
    static void Check(const CKELStatus& status, const std::string& call, const char* function);
};
