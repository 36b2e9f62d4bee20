// Kernels over user structs: an array of particles (no pointer fields) and
// the shared-virtual-memory list (a pointer field).
typedef struct { float4 pos; float4 vel; int id; } particle;

kernel void step(global particle *p, float dt) {
  size_t i = get_global_id(0);
  particle q = p[i];
  q.pos += q.vel * dt;
  q.id += 1;
  p[i] = q;
}

typedef struct node { global struct node *next; int value; } node;

kernel void walk(global const node *head, global int *sum) {
  int s = 0;
  for (global const node *n = head; n; n = n->next)
    s += n->value;
  *sum = s;
}
