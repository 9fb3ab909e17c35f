// The verification of a login; see verification.h.
#include "auth/verification.h"

#include <algorithm>

namespace auth {
namespace {

// Compares without an early exit, so the answer time does not tell how much of a secret was right.
bool same_secret(std::string_view given, std::string_view accepted) {
    unsigned char diff = given.size() == accepted.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ (accepted.empty() ? 0 : accepted[i % accepted.size()]));
    return diff == 0;
}

bool any_hash(const Credentials& accepted) {
    return accepted.password_hash || std::ranges::any_of(accepted.clients, [](const Client& client) {
               return client.password_hash.has_value();
           });
}

// The decoy checked where no identity's own hash is: a hash no password matches, as costly as the dearest
// hash in force, so that it takes as long as a wrong password for that identity.
PasswordHash decoy_for(const Credentials& accepted, const PasswordHash& decoy) {
    PasswordHash costly = decoy;
    costly.iterations = 0;
    if (accepted.password_hash) costly.iterations = accepted.password_hash->iterations;
    for (const auto& client : accepted.clients)
        if (client.password_hash)
            costly.iterations = std::max(costly.iterations, client.password_hash->iterations);
    if (costly.iterations == 0) costly.iterations = decoy.iterations;
    return costly;
}

} // namespace

Identity identify(const Credentials& accepted, std::string_view user) {
    Identity found;
    found.api_user = !accepted.user.empty() && same_secret(user, accepted.user);
    for (const auto& candidate : accepted.clients)
        if (same_secret(user, candidate.user) && !found.api_user && !found.client) found.client = &candidate;
    return found;
}

FastDecision decide_fast(const Credentials& accepted, const Identity& identity, std::string_view user,
                         std::string_view password, VerifiedLogins* verified, timing::Clock::time_point now,
                         bool slowed) {
    using Kind = FastDecision::Kind;
    // A decoy costs a hash only where hashes can be computed and one is in use.
    const bool hashes = verified != nullptr && any_hash(accepted);
    const auto settled = [&](bool outcome) {
        if (hashes && (!outcome || slowed)) return FastDecision{Kind::slow, nullptr, outcome};
        return FastDecision{outcome ? Kind::accepted : Kind::refused};
    };
    if (!identity.known()) {
        (void)same_secret(password, accepted.password);
        return settled(false);
    }
    const auto& hash = identity.api_user ? accepted.password_hash : identity.client->password_hash;
    if (!hash) {
        const auto& clear = identity.api_user ? accepted.password : identity.client->password;
        return settled(!clear.empty() && same_secret(password, clear));
    }
    if (!verified) return {Kind::refused};
    if (verified->remembers(user, password, *hash, now)) return settled(true);
    return {Kind::slow, &*hash};
}

std::function<http::Request::LoginVerdict()>
slow_check(std::shared_ptr<const AcceptedCredentials> credentials, std::shared_ptr<const Credentials> basis,
           const FastDecision& decision, std::string user, std::string password, const logging::Logger* log) {
    return [credentials = std::move(credentials), basis = std::move(basis), hash = decision.own_hash,
            outcome = decision.decoy_outcome, user = std::move(user), password = std::move(password), log] {
        bool accepted = outcome;
        try {
            if (hash != nullptr)
                accepted = credentials->verified()->verify(user, password, *hash, credentials->now());
            else
                (void)verify_password(password, decoy_for(*basis, credentials->decoy()));
        } catch (const std::exception& e) {
            accepted = false;
            if (log) log->error(std::string("a login could not be checked: ") + e.what());
        }
        return http::Request::LoginVerdict{accepted, basis};
    };
}

} // namespace auth
