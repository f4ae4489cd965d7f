#pragma once
// A private etcd server on a free loopback port in a temp folder, with a root
// user and password and authentication enabled. Stopped on destruction.
//
// With TLS, the server serves https with a certificate for 127.0.0.1 and
// localhost that a test CA signed; the CA and (for client certificates) a client
// certificate and key are made with the openssl command line in the server's
// folder ("tls": ca.pem and ca.key, server.pem, client.pem and client.key). The
// client certificate has no common name, which etcd's gateway would refuse.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TempDir;
class ChildProcess;

enum class EtcdTls {
    None,
    Server,           // https; any client that trusts the CA
    ServerAndClient,  // https; clients must also show a certificate of the CA
};

class EtcdServer {
public:
    explicit EtcdServer(EtcdTls tls = EtcdTls::None);
    ~EtcdServer();
    EtcdServer(const EtcdServer&) = delete;
    EtcdServer& operator=(const EtcdServer&) = delete;

    const std::string& Endpoint() const { return m_endpoint; }  // http(s)://127.0.0.1:port
    const std::string& HostPort() const { return m_hostPort; }   // 127.0.0.1:port
    // The TLS files (PEM); empty without TLS, and the client's without client certificates.
    const std::string& CaFile() const { return m_caFile; }
    const std::string& ClientCertFile() const { return m_clientCert; }
    const std::string& ClientKeyFile() const { return m_clientKey; }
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
    // etcdctl with the endpoint and the TLS files, then the arguments.
    std::vector<std::string> CtlArgv(const std::vector<std::string>& args) const;
    void MakeCertificates(bool client);
    std::unique_ptr<TempDir> m_dir;
    std::vector<std::string> m_argv;
    std::unique_ptr<ChildProcess> m_proc;
    std::string m_endpoint, m_hostPort, m_user = "root", m_password;
    std::string m_caFile, m_serverCert, m_serverKey, m_clientCert, m_clientKey;
};

}  // namespace testsupport
