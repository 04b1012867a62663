# The peer of the anomaly benchmark: scikit-learn's isolation forest of 500
# trees, each over all n values, fitted on the benchmark's series and
# scoring it. Reading the file and importing the library stay out of the
# time. Prints the seconds of fit and score_samples, then the indexes of the
# k values it finds easiest to isolate, highest first:
#   python3 isolation-forest-peer.py <series file> <k>
import sys
import time

import numpy
from sklearn.ensemble import IsolationForest

values = numpy.loadtxt(sys.argv[1]).reshape(-1, 1)
k = int(sys.argv[2])
start = time.perf_counter()
forest = IsolationForest(n_estimators=500, max_samples=len(values), random_state=1).fit(values)
scores = forest.score_samples(values)
seconds = time.perf_counter() - start
print(f"{seconds:.6f}")
# score_samples is the opposite of the anomaly score: lowest is easiest.
print(" ".join(str(i) for i in numpy.argsort(scores, kind="stable")[:k]))
