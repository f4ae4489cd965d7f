/*
 * Reads the service-discovery type from the etcd runtime-global key "sd_type". Without a reachable
 * etcd it returns an empty string and no error; a failed read returns an empty string together
 * with the error.
 */
#include "deploy_tools/pkg/setupkit/sd/Sd.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"

namespace setupkit::sd {

errorhandler::Result<std::string> GetSDType()
{
    logging::Logger& log = AdminLogger();
    if (errorhandler::Error e = etcd::CheckEtcdExist(log)) {
        log.ErrErr("etcd.CheckEtcdExist", e);
        return std::string();
    }
    auto r = etcd::GetStringFromEtcdRuntimeGlobal("sd_type");
    if (!r.Ok()) {
        log.ErrErr("etcd.GetStringFromEtcdRuntimeGlobal sd_type", r.err);
        return {std::string(), r.err};
    }
    return r;
}

}  // namespace setupkit::sd
