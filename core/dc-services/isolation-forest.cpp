// Isolation-forest scoring. The generator, the bounded draw and the
// conversion to [0,1) are written out here rather than taken from the
// standard library, whose distributions differ between implementations.
#include "ovcore-dc-services-isolation-forest.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
// Scores how easily each value is separated from the rest by random splits: odd values need few
// splits and score nearer 1. IsolationForestScores builds the trees one after another from a
// single generator, adds up each value's path length over them and turns the sum into a score. The
// seed is fixed, so equal input gives equal scores; any change to the number or order of random
// draws changes the results.
const int TREE_COUNT = 500;
const double EULER_MASCHERONI = 0.5772156649015329;

// 64-bit Mersenne Twister with its published seeding.
class MersenneTwister64
{
   static const int N = 312;
   static const int M = 156;
   uint64_t m_state[N];
   int m_index;

 public:
   explicit MersenneTwister64(uint64_t seed)
   {
      m_state[0] = seed;
      for (int i = 1; i < N; i++)
         m_state[i] = UINT64_C(6364136223846793005) * (m_state[i - 1] ^ (m_state[i - 1] >> 62)) + static_cast<uint64_t>(i);
      // Marks the state as used up, so the first call of next() runs twist().
      m_index = N;
   }

   uint64_t next()
   {
      if (m_index >= N)
         twist();
      uint64_t x = m_state[m_index++];
      x ^= (x >> 29) & UINT64_C(0x5555555555555555);
      x ^= (x << 17) & UINT64_C(0x71D67FFFEDA60000);
      x ^= (x << 37) & UINT64_C(0xFFF7EEE000000000);
      x ^= x >> 43;
      return x;
   }

   // Uniform on [0, bound]: the low bits that can reach bound, redrawn while
   // they exceed it.
   uint64_t upTo(uint64_t bound)
   {
      // For bound 5 this finds 3 bits and a mask of 7, so draws of 6 and 7 are repeated. Taking a
      // remainder instead would favour small numbers.
      int bits = 0;
      while ((bits < 64) && ((bound >> bits) != 0))
         bits++;
      // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own.
      uint64_t mask = (bits == 64) ? ~UINT64_C(0) : ((UINT64_C(1) << bits) - 1);
      uint64_t draw;
      do
      {
         draw = next() & mask;
      } while (draw > bound);
      return draw;
   }

   double unit() { return static_cast<double>(next()) * 0x1p-64; }

 private:
   void twist()
   {
      const uint64_t upper = UINT64_C(0xFFFFFFFF80000000), lower = UINT64_C(0x7FFFFFFF), matrix = UINT64_C(0xB5026F5AA96619E9);
      // The words are renewed in place and in order: later steps read words that earlier ones have
      // already replaced.
      for (int i = 0; i < N; i++)
      {
         uint64_t x = (m_state[i] & upper) | (m_state[(i + 1) % N] & lower);
         m_state[i] = m_state[(i + M) % N] ^ (x >> 1) ^ ((x & 1) ? matrix : 0);
      }
      m_index = 0;
   }
};

// Average path length of an unsuccessful search among n values.
double AveragePathLength(size_t n)
{
   // One value or none needs no further split. For n = 2 the formula below gives about 0.999,
   // close to the exact 1.
   if (n < 2)
      return 0;
   double count = static_cast<double>(n);
   return 2 * (std::log(count) + EULER_MASCHERONI + 1 / (2 * count) - 1 / (12 * count * count) - 1);
}

// A left of 0 marks a leaf, since node 0 is the root and cannot be a child. split matters in inner
// nodes, pathLength in leaves.
struct TreeNode
{
   double split;
   uint64_t left;
   uint64_t right;
   double pathLength;
};

class TreeBuilder
{
   const std::vector<double> &m_values;
   MersenneTwister64 &m_random;
   int m_maxDepth;
   std::vector<TreeNode> &m_nodes;

 public:
   TreeBuilder(const std::vector<double> &values, MersenneTwister64 &random, int maxDepth, std::vector<TreeNode> &nodes)
       : m_values(values), m_random(random), m_maxDepth(maxDepth), m_nodes(nodes)
   {
   }

   // Appends the subtree for indexes[0..n) and returns its node number. Nodes are addressed by
   // number, not by reference, because the recursive calls push to m_nodes and may move its
   // storage.
   uint64_t build(size_t *indexes, size_t n, int depth)
   {
      uint64_t node = m_nodes.size();
      m_nodes.push_back(TreeNode{0, 0, 0, 0});
      if ((n <= 1) || (depth >= m_maxDepth))
         return leaf(node, n, depth);
      double minimum = m_values[indexes[0]], maximum = minimum;
      for (size_t i = 1; i < n; i++)
      {
         minimum = std::fmin(minimum, m_values[indexes[i]]);
         maximum = std::fmax(maximum, m_values[indexes[i]]);
      }
      // Equal values cannot be separated, and a split would send them all to the left.
      if (minimum == maximum)
         return leaf(node, n, depth);
      double split = m_random.unit() * (maximum - minimum) + minimum;
      m_nodes[node].split = split;
      size_t j = 0;
      // Moves the indexes of values up to the split to the front; j counts them, so the two
      // children work on adjacent parts of one array.
      for (size_t i = 0; i < n; i++)
      {
         if (m_values[indexes[i]] <= split)
            std::swap(indexes[i], indexes[j++]);
      }
      // Rounding can put the split on the maximum, which leaves the right side empty. Such a node
      // becomes a leaf, as no value was separated.
      if ((j == 0) || (j == n))
         return leaf(node, n, depth);
      uint64_t left = build(indexes, j, depth + 1);
      uint64_t right = build(indexes + j, n - j, depth + 1);
      m_nodes[node].left = left;
      m_nodes[node].right = right;
      return node;
   }

 private:
   uint64_t leaf(uint64_t node, size_t n, int depth)
   {
      // Values left together in a leaf are credited with the average depth that separating them
      // would still have taken.
      m_nodes[node].pathLength = depth + AveragePathLength(n);
      return node;
   }
};

double PathLength(const std::vector<TreeNode> &nodes, double value)
{
   uint64_t node = 0;
   // The comparison must match the one in build(), so that a value ends in the leaf its index was
   // sent to.
   while (nodes[node].left != 0)
      node = (value <= nodes[node].split) ? nodes[node].left : nodes[node].right;
   return nodes[node].pathLength;
}
} // namespace

std::vector<double> IsolationForestScores(const std::vector<double> &values)
{
   size_t n = values.size();
   std::vector<double> sums(n, 0.0);
   if (n == 0)
      return sums;
   // 100 values give a depth limit of 7, as log2(100) is about 6.64.
   int maxDepth = (n >= 2) ? static_cast<int>(std::ceil(std::log2(static_cast<double>(n)))) : 1;
   MersenneTwister64 random(1);
   std::vector<size_t> indexes(n);
   std::vector<TreeNode> nodes;
   for (int tree = 0; tree < TREE_COUNT; tree++)
   {
      for (size_t i = 0; i < n; i++)
         indexes[i] = i;
      // Each tree uses the whole set, so the shuffle does not change which values can be split,
      // but its draws advance the generator and so affect the scores. It stops at 1, which also
      // keeps the unsigned j from wrapping.
      for (size_t j = n - 1; j >= 1; j--)
         std::swap(indexes[j], indexes[random.upTo(j)]);
      nodes.clear();
      nodes.reserve(n);
      TreeBuilder(values, random, maxDepth, nodes).build(indexes.data(), n, 0);
      for (size_t i = 0; i < n; i++)
         sums[i] += PathLength(nodes, values[i]);
   }
   double normaliser = AveragePathLength(n);
   std::vector<double> scores(n);
   // An average path equal to the normaliser scores 0.5, and one half as long about 0.71. A single
   // value has a normaliser of 0 and gets 0.5 directly.
   for (size_t i = 0; i < n; i++)
      scores[i] = (normaliser > 0) ? std::pow(2.0, -sums[i] / (TREE_COUNT * normaliser)) : 0.5;
   return scores;
}
