#pragma once
// A platform call that answers with a status instead of throwing (a
// transaction's begin and commit, a folder listing): a failed status becomes
// an "errormsg" record naming the call and the operation, then a
// CKELException with the status's code.
//
//   CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", "CMyStrategy::Invoke");
//   CPlatformCall::InTransaction(handlerContext, "CMyStrategy::Invoke", [&] { ...statements... });
#include <functional>
#include <string>

class CHandlerContext;
class CKELStatus;

class CPlatformCall {
public:
    // Nothing when the status succeeded; otherwise the record
    // call + "<hr=0x" + code + ">" under `function`, and the exception.
    static void Check(const CKELStatus& status, const std::string& call, const char* function);
    // Runs `work` in one transaction of the handler context, begun and then
    // committed, both checked as Check does under `function`; an exception
    // leaves it uncommitted, and the guard's end undoes it.
    static void InTransaction(CHandlerContext& context, const char* function, const std::function<void()>& work);
};
