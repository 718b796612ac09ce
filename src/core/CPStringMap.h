#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Name-keyed hash map. Iteration follows bucket order, and within a bucket
// the newest entry comes first, so anything written by walking a map (such
// as config.cfg) comes out in the same order on every machine.
template <class T>
class CPStringMap {
public:
    explicit CPStringMap(std::size_t bucketHint = 100) : m_buckets(NextPrime(bucketHint)) {}
    CPStringMap(const CPStringMap&) = delete;
    CPStringMap& operator=(const CPStringMap&) = delete;

    // h = 5·h + c over unsigned 32-bit, on the bytes of the key.
    static std::uint32_t Hash(std::string_view key)
    {
        std::uint32_t h = 0;
        for (unsigned char c : key) h = 5 * h + c;
        return h;
    }

    static std::size_t NextPrime(std::size_t n)
    {
        static const std::size_t primes[] = {
            53, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317,
            196613, 393241, 786433, 1572869, 3145739, 6291469, 12582917, 25165843,
            50331653, 100663319, 201326611, 402653189, 805306457, 1610612741};
        for (std::size_t p : primes)
            if (p >= n) return p;
        return primes[sizeof(primes) / sizeof(primes[0]) - 1];
    }

    T* Find(std::string_view key)
    {
        for (Node* n = m_buckets[Index(key)].get(); n; n = n->next.get())
            if (n->key == key) return &n->value;
        return nullptr;
    }
    const T* Find(std::string_view key) const { return const_cast<CPStringMap*>(this)->Find(key); }

    // The entry for key, created with a default value when absent.
    T& operator[](std::string_view key)
    {
        if (T* v = Find(key)) return *v;
        Grow(m_count + 1);
        auto& head = m_buckets[Index(key)];
        auto node = std::make_unique<Node>();
        node->key = std::string(key);
        node->next = std::move(head);
        head = std::move(node);
        ++m_count;
        return head->value;
    }

    bool Erase(std::string_view key)
    {
        for (std::unique_ptr<Node>* link = &m_buckets[Index(key)]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                *link = std::move((*link)->next);
                --m_count;
                return true;
            }
        }
        return false;
    }

    // Removes the first entry, in iteration order, that holds the value.
    bool EraseValue(const T& value)
    {
        for (auto& b : m_buckets) {
            for (std::unique_ptr<Node>* link = &b; *link; link = &(*link)->next) {
                if ((*link)->value == value) {
                    *link = std::move((*link)->next);
                    --m_count;
                    return true;
                }
            }
        }
        return false;
    }

    void Clear()
    {
        for (auto& b : m_buckets) {
            // Unlink iteratively so long chains do not recurse.
            while (b) b = std::move(b->next);
        }
        m_count = 0;
    }

    template <class F>
    void ForEach(F&& f)
    {
        for (auto& b : m_buckets)
            for (Node* n = b.get(); n; n = n->next.get()) f(n->key, n->value);
    }
    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& b : m_buckets)
            for (const Node* n = b.get(); n; n = n->next.get()) f(n->key, n->value);
    }

    std::size_t Size() const { return m_count; }
    std::size_t BucketCount() const { return m_buckets.size(); }

    ~CPStringMap() { Clear(); }

private:
    struct Node {
        std::string key;
        T value{};
        std::unique_ptr<Node> next;
    };

    std::size_t Index(std::string_view key) const { return Hash(key) % m_buckets.size(); }

    // Grows like the classic hash table: once entries outnumber buckets.
    void Grow(std::size_t wanted)
    {
        if (wanted <= m_buckets.size()) return;
        std::vector<std::unique_ptr<Node>> fresh(NextPrime(wanted));
        for (auto& b : m_buckets) {
            while (b) {
                std::unique_ptr<Node> n = std::move(b);
                b = std::move(n->next);
                auto& head = fresh[Hash(n->key) % fresh.size()];
                n->next = std::move(head);
                head = std::move(n);
            }
        }
        m_buckets.swap(fresh);
    }

    std::vector<std::unique_ptr<Node>> m_buckets;
    std::size_t m_count = 0;
};
