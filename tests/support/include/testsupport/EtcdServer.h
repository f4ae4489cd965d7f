#pragma once
// A private etcd server on a free loopback port in a temp folder, with a root
// user and password and authentication enabled. Stopped on destruction.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TempDir;
class ChildProcess;

class EtcdServer {
public:
    EtcdServer();
    ~EtcdServer();
    EtcdServer(const EtcdServer&) = delete;
    EtcdServer& operator=(const EtcdServer&) = delete;

    const std::string& Endpoint() const { return m_endpoint; }  // http://127.0.0.1:port
    const std::string& HostPort() const { return m_hostPort; }   // 127.0.0.1:port
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

    // Direct access through etcdctl, independent of the code under test.
    void Put(const std::string& key, const std::string& value);
    std::string Get(const std::string& key);  // "" when absent
    std::map<std::string, std::string> GetPrefix(const std::string& prefix);

    // The logins etcd has answered so far (successful or not), as its own
    // metrics count them; etcdctl's calls above log in too.
    int64_t Logins() const;
    // Gives the user a password (a new one or the same); etcd then refuses
    // every token it gave that user before.
    void ChangePassword(const std::string& password);
    // Stops the server and starts it again on the same ports and data.
    void Restart();

private:
    std::string Ctl(const std::vector<std::string>& args);
    void WaitHealthy() const;
    std::unique_ptr<TempDir> m_dir;
    std::vector<std::string> m_argv;
    std::unique_ptr<ChildProcess> m_proc;
    std::string m_endpoint, m_hostPort, m_user = "root", m_password;
};

}  // namespace testsupport
